#pragma once
// The frame that every update step runs in (internal to the schema unit).
#include "platform/db/Query.h"

#include <functional>

inline const char* const kVantoDownloadSite = "https://www.vanto.example/download";

struct TStepContext {
    int step;
    int maximum;   // of the progress, 0 without one
    int position;
    void Advance(int by = 1);
};

struct TStepOptions {
    TStepOptions(const char* v, int max = 0) : version(v), progressMax(max) {}
    const char* version;           // written when the step succeeds
    int progressMax = 0;           // steps 66 to 70 show progress
    bool copyAndTransaction = true;  // SQLite: safety copy and one exclusive transaction
    bool standardEnd = true;       // commit (SQLite) or reconnect after the changes
    std::function<void(TZQuery&)> afterEnd;  // work after the end of the changes
};

// Runs one step on the connection being updated.
void RunUpdateStep(TZConnection* connection, int step, const TStepOptions& options,
                   const std::function<void(TZQuery&, TStepContext&)>& changes);
// SQLite: commit and disconnect; other kinds: reconnect.
void EndOfStepChanges(TZQuery& q);
