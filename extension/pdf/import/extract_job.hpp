#pragma once
// Control of the PDF extraction job from inside the library.
namespace tavrin::ext::pdf {

// Asks a running job to stop between pages and waits for its thread.
void StopExtractionJob();

// Tests: makes the next job's thread fail to start.
void SetExtractionThreadFailureForTesting(bool fail);

}  // namespace tavrin::ext::pdf
