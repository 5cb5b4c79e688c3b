#pragma once
// The update check and the hand-off to the updater.
#include <string>

namespace tavrin {

struct Controller;

// The version manifest's address: the environment variable
// TAVRIN_UPDATE_MANIFEST_URL when set, else the build's setting of that name.
// Empty means no update check.
std::string update_manifest_url();
// Where the manifest is downloaded: the install folder's
// "Updater/Version/version.json".
std::string update_manifest_path(const Controller& c);
// Starts downloading the version manifest. False when no download starts (no
// address, or one that is not https): the check then stays unarmed.
bool start_manifest_download(Controller& c);
// The check of alarm 0: reads the manifest and offers a newer version, or
// re-arms alarm 0 while the user is busy or the manifest is missing or
// unreadable.
void update_check(Controller& c);
// Starts downloading the release package the user accepted. An address that
// is not https ends the wait as a failed download does.
void start_update_download(Controller& c);
// A download ended; a failed package download ends the wait.
void update_download_ended(Controller& c, double id, double status);
// While an update is awaited, once per Draw run: once the package is there,
// unpacks it on a worker (refusing a package that would unpack to more than
// its release manifest lists), then starts the updater and ends the program.
void update_hand_off(Controller& c);

inline constexpr const char* kUpdateDownloadFailed = "The update could not be downloaded.";
inline constexpr const char* kUpdaterLaunchFailed = "Failed to launch updater.";
// The updater and the release's signing key, copied from the install folder
// into the update folder before the updater is started from there.
inline constexpr const char* kUpdaterProgram = "TavrinUpdater";
inline constexpr const char* kUpdateSigningKey = "update-signing-key.pub";
inline constexpr const char* kProgramName = "Tavrin";
// The largest manifest read.
inline constexpr long long kManifestMaxBytes = 64 * 1024;

}  // namespace tavrin
