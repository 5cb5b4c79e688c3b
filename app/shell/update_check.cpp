// The update check (alarm 0), the package download and the hand-off to the
// updater. The updater's signed-release check is the gate: nothing from the
// package is installed or started here.
#include "shell/update_check.hpp"

#include <array>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <optional>

#include "dialogs/actions.hpp"
#include "dialogs/message_box.hpp"
#include "ext/os.hpp"
#include "lib/debug_log.hpp"
#include "lib/names.hpp"
#include "lib/program_state.hpp"
#include "lib/spinner.hpp"
#include "shell/project_files.hpp"
#include "rt/buffer.hpp"
#include "rt/dialogs.hpp"
#include "rt/ds.hpp"
#include "rt/error.hpp"
#include "rt/files.hpp"
#include "rt/game.hpp"
#include "rt/gfx_view.hpp"
#include "rt/http.hpp"
#include "rt/json.hpp"
#include "rt/strings.hpp"
#include "rt/window.hpp"
#include "shell/controller.hpp"
#include "shell/crash_log.hpp"
#include "shell/settings.hpp"
#include "signing/signing.hpp"
#include "ui/view_ids.hpp"

#ifndef TAVRIN_UPDATE_MANIFEST_URL
#define TAVRIN_UPDATE_MANIFEST_URL ""
#endif

namespace tavrin {
namespace {

bool is_https(const std::string& url) { return url.rfind("https://", 0) == 0; }

std::string zip_folder() { return updater_folder() + "Zip/"; }

// Removing and recreating the folder leaves it both empty and present, ready for the next
// download.
void empty_zip_folder() {
  rt::directory_destroy(zip_folder());
  rt::directory_create(zip_folder());
}

// Alarms count frames, so a time is scaled by the game speed: at 60 frames a second, 10 seconds
// become 600.
double seconds(double s) { return rt::game_get_speed() * s; }

bool user_is_busy(Controller& c) {
  if (message_box_current() != nullptr) return true;
  if (c.settings.settingsDisplayReleaseNotesOnLoad || c.settings.settingsDisplayReleaseNotes) return true;
  if (rt::view_get_visible(kViewInfoPage) || rt::view_get_visible(kViewSettingsPage)) return true;
  return c.dialogs.toggleAsyncDialogue || c.imageState.toggleDLLProcessing;
}

// The manifest's text field, or an error naming it.
std::string manifest_text(rt::DsMap m, const char* key) {
  // A missing key and a value of another type end the same way, in an error that update_check
  // catches and logs.
  const rt::Value v = rt::ds_map_find_value(m, key);
  if (!rt::is_string(v)) rt::raise(std::string("the manifest has no text \"") + key + "\"");
  return rt::as_string(v);
}

// Ends the wait for a package: flag, spinner and dim off, the zip folder
// emptied, and the user told.
void end_update_wait(Controller& c, const char* message) {
  // With the flag off and the request id back at -1, update_download_ended ignores a late event
  // for this package.
  program().tavrin_updating = false;
  c.update.packageRequest = -1;
  loading_wheel_stop();
  c.ui.toggleFadeToBlack = false;
  empty_zip_folder();
  rt::show_message(message);
}

// Copies the updater and its key from the install folder into the update
// folder, each replacing its old copy through a temporary name.
bool install_updater(const std::string& install, const std::string& updateFolder) {
  // The first copy that fails ends the function, so the program may already be replaced while the
  // key is still the old one.
  for (const char* name : {kUpdaterProgram, kUpdateSigningKey})
    if (!rt::file_copy(rt::path_join(install, name), updateFolder + name)) return false;
  std::error_code ec;
  // Read, write and execute for the owner, read and execute for everyone else. The error-code form
  // reports a failure through the return value instead of throwing.
  std::filesystem::permissions(updateFolder + kUpdaterProgram,
                               std::filesystem::perms::owner_all | std::filesystem::perms::group_read |
                                   std::filesystem::perms::group_exec | std::filesystem::perms::others_read |
                                   std::filesystem::perms::others_exec,
                               ec);
  return !ec;
}

// The most bytes a release package may unpack to: the files its manifest
// lists, the manifest itself and a signature file. The manifest is read as
// the updater reads it; its signature is the updater's to check.
std::optional<uint64_t> release_unpack_total(const std::string& manifest, std::string& why) {
  namespace sg = platform::signing;
  const std::optional<sg::Manifest> files = sg::parse_manifest(manifest, &why);
  if (!files) return std::nullopt;
  uint64_t total = manifest.size() + sg::kSignatureFileLimit;
  for (const auto& [path, record] : *files) {
    // Compared by subtraction because adding first could wrap round to a small total. With 5 left
    // below the maximum, a size of 5 is accepted and 6 is rejected.
    if (record.size > UINT64_MAX - total) {
      why = "its sizes add up past 2^64";
      return std::nullopt;
    }
    total += record.size;
  }
  return total;
}

// Tells the unpacker which entry is the manifest, how large that entry may be, and which function
// turns its text into the byte limit for the whole package.
rt::ZipBound release_bound() {
  return {platform::signing::kManifestName, platform::signing::kManifestFileLimit, release_unpack_total};
}

std::string with_trailing_slash(std::string path) {
  if (path.empty() || path.back() != '/') path += '/';
  return path;
}

}  // namespace

std::string update_manifest_url() {
  // A variable that is set but empty still takes precedence over the build's setting, and
  // start_manifest_download then starts nothing.
  if (const char* env = std::getenv("TAVRIN_UPDATE_MANIFEST_URL")) return env;
  return TAVRIN_UPDATE_MANIFEST_URL;
}

std::string update_manifest_path(const Controller& c) { return c.data_folder() + "Updater/Version/version.json"; }

bool start_manifest_download(Controller& c) {
  const std::string url = update_manifest_url();
  if (url.empty()) return false;
  if (!is_https(url)) {
    debug(c.lib, {"UPDATE", "Manifest address refused (not https): " + url});
    return false;
  }
  // The request id is not kept: update_download_ended matches only the package's id, so the end of
  // this download does nothing there.
  rt::http_get_file(url, update_manifest_path(c));
  return true;
}

// Alarm 0 is armed again after 10 seconds when the user is busy or the manifest is unreadable, and
// after 60 when it can't be loaded. Once a manifest has been read, it is not armed again here, so
// the offer is made once.
void update_check(Controller& c) {
  if (user_is_busy(c)) {
    debug(c.lib, {"UPDATE", "User is busy"});
    c.alarm0 = seconds(10);
    return;
  }
  rt::Buffer file = rt::buffer_load_limited(update_manifest_path(c), kManifestMaxBytes);
  if (file.is_none()) {
    debug(c.lib, {"UPDATE", "Failed to load version.json file!"});
    c.alarm0 = seconds(60);
    return;
  }
  std::string text;
  if (rt::buffer_get_size(file) > 0) text = rt::as_string(rt::buffer_peek(file, 0, rt::buffer_string));
  rt::buffer_delete(file);

  ProgramState& p = program();
  // Declared outside the try block so that the handler can free the map when a field is missing.
  rt::DsMap m;
  try {
    m = rt::json_decode(text);
    p.tavrin_download_url = manifest_text(m, "download_url");
    p.tavrin_download_version = manifest_text(m, "version");
    p.tavrin_download_release_notes = manifest_text(m, "release_notes");
    rt::ds_map_destroy(m);
    // The handle is cleared because the checks below can still raise, and the handler would
    // otherwise test a map that is already destroyed.
    m = {};
    // A package is fetched over https only; any other address makes the
    // manifest unreadable.
    if (!is_https(p.tavrin_download_url)) rt::raise("\"download_url\" is not an https address");
    // Strictly greater, so an equal or older version is only logged. Safe mode sets a flag instead
    // of opening the message box.
    if (version_to_number(p.tavrin_download_version) > version_to_number(p.tavrin_version)) {
      if (p.tavrin_safe_mode) {
        c.safeMode.safeModeUpdateAvailable = true;
      } else {
        show_message_box(c.ui,
                         "         New version available!##                        " + p.tavrin_download_version +
                             std::string(24, ' ') + "#" + "#Would you like to download it?" +
                             "#(Your changes will be saved)" + "####",
                         messageBoxUpdateAvailable);
      }
    } else {
      debug(c.lib, {"UPDATE", "Latest version confirmed (this build " + p.tavrin_version + ", available " +
                                  p.tavrin_download_version + ")"});
    }
  } catch (const rt::Error& e) {
    if (rt::ds_exists(m)) rt::ds_map_destroy(m);
    debug(c.lib, {"UPDATE", std::string("Couldn't read version.json: ") + e.what()});
    c.alarm0 = seconds(10);
  }
}

void start_update_download(Controller& c) {
  const std::string folder = updater_folder();
  rt::directory_create(folder + "Release Notes");
  rt::TextFile notes = rt::file_text_open_write(folder + "Release Notes/release_notes.txt");
  // The notes are optional: if their file can't be opened, the download goes ahead without them.
  if (!notes.is_none()) {
    rt::file_text_write_string(notes, program().tavrin_download_release_notes);
    rt::file_text_close(notes);
  }
  // Must come before the request, because update_hand_off takes the presence of Tavrin.zip as its
  // signal and would otherwise pick up a package from an earlier attempt.
  empty_zip_folder();
  const std::string url = program().tavrin_download_url;
  // Tested again because update_check stores the address in the program state before it checks it,
  // so a rejected one can still be there.
  if (!is_https(url)) {
    debug(c.lib, {"UPDATE", "Package address refused (not https): " + url});
    end_update_wait(c, kUpdateDownloadFailed);
    return;
  }
  c.update.packageRequest = rt::http_get_file(url, zip_folder() + "Tavrin.zip");
}

void update_download_ended(Controller& c, double id, double status) {
  // Events of other downloads, and those that arrive when no package is awaited, are dropped.
  // Success needs no action here, since update_hand_off notices the file itself.
  if (!program().tavrin_updating || c.update.packageRequest < 0 || id != c.update.packageRequest) return;
  if (status < 0) end_update_wait(c, kUpdateDownloadFailed);
}

void update_hand_off(Controller& c) {
  ProgramState& p = program();
  const std::string u = updater_folder(), z = zip_folder(), package = z + "Tavrin.zip";
  // The package is unpacked on a worker while the frames go on; the hand-off
  // is checked frame by frame, so the screen keeps drawing.
  rt::frame_keep_drawing();
  // The first call that finds the package starts the job and returns; later calls skip this block
  // and poll until the job is no longer running.
  if (c.update.unpackJob < 0) {
    if (rt::file_exists(package)) c.update.unpackJob = rt::zip_unzip_start(package, z, release_bound());
    return;
  }
  std::string why;
  const double unpacked = rt::zip_unzip_poll(c.update.unpackJob, &why);
  if (unpacked == rt::kZipRunning) return;
  // The job id is cleared and the package deleted whatever the result, so a later call can't start
  // unpacking the same file again.
  c.update.unpackJob = -1;
  rt::file_delete(package);
  if (unpacked < 0) debug(c.lib, {"UPDATE", "The release package was refused: " + why});
  // The order matters: after a failed unpacking, install_updater is not run and the updater's
  // existing copy stays as it was.
  if (unpacked < 0 || !install_updater(c.data_folder(), u)) {
    end_update_wait(c, kUpdaterLaunchFailed);
    return;
  }

  // The arguments go by position: the updater's path, the window handle, the unpacked folder, the
  // install folder and the program name.
  const std::array<std::string, TAVRIN_OS_UPDATER_ARG_COUNT> args{
      u + kUpdaterProgram, rt::window_handle(), z, with_trailing_slash(c.data_folder()), kProgramName};
  rt::Buffer block = ext::write_launch_updater_args(args);
  // An unbound export counts as a failed launch.
  const double result = ext_launch_updater.bound() ? ext_launch_updater(rt::buffer_get_address(block)) : 0;
  // The launcher receives only the block's address, so the block has to live until the call has
  // returned.
  rt::buffer_delete(block);
  p.tavrin_updating = false;
  c.update.packageRequest = -1;
  loading_wheel_stop();

  // Only a result of exactly 1 counts as started. On any other, the program stays open with the
  // dimming removed and the unpacked files deleted.
  if (result != 1) {
    c.ui.toggleFadeToBlack = false;
    empty_zip_folder();
    rt::show_message(kUpdaterLaunchFailed);
    return;
  }
  // Changed only once the updater has started, so a failed launch leaves the settings alone. The
  // empty text means the capture terms have to be accepted again.
  c.settings.settingsDisplayReleaseNotesOnLoad = true;
  c.settings.settingsTosCaptureSignedUtc = "";
  if (p.tavrin_safe_mode) {
    try {
      // A false return is raised as an error so that both kinds of failure reach the same log
      // line. Neither stops the program from ending, as the updater is already running.
      if (!patch_settings_for_update()) rt::raise("the settings file could not be written");
    } catch (const rt::Error& e) {
      debug(c.lib, {"SAFE MODE", std::string("Couldn't update settings: ") + e.what()});
    }
    rt::file_delete(rt::game_save_id() + kCrashLogFile);
  } else {
    save_file(c, false, true);
  }
  rt::game_end();
}

}  // namespace tavrin
