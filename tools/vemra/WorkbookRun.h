// `vemra batch` on a workbook, or into one: the rows go through the same
// column and row rules as a CSV file's.
#pragma once

#include <optional>

#include "Batch.h"

namespace vemra::batch {

// Runs the batch when its input is a workbook (told by its content) or its
// output is .xlsx, and gives its exit status; nothing for CSV in and CSV
// out, which the CSV run does. `inputFd` is the open input; for standard
// input that turns out to be CSV it is replaced by one that still starts
// with the bytes looked at.
std::optional<int> RunWorkbookBatch(const BatchOptions& options, int& inputFd);

}  // namespace vemra::batch
