#pragma once

namespace telikon {

// How far a module operation has come, for a progress bar. Called from the thread that runs the
// operation; `done` never exceeds `total`, and `total` may grow when a block is retried.
class ProgressSink {
  public:
    virtual ~ProgressSink() = default;
    virtual void ReportProgress(int done, int total) = 0;
};

}  // namespace telikon
