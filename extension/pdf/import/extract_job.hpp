#pragma once
// Control of the PDF extraction job from inside the library.
namespace tavrin::ext::pdf {

// Asks a running job to stop between pages and waits for its thread.
void StopExtractionJob();

// Tests: makes the next job's thread fail to start.
void SetExtractionThreadFailureForTesting(bool fail);

// Tests: receives every progress value the job publishes, on its thread.
void SetExtractionProgressObserverForTesting(void (*observer)(double));

}  // namespace tavrin::ext::pdf
