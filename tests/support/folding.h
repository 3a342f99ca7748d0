// Case folding by one code page for the length of a test, then by 437
// again, as a run starts.
#pragma once
#include "base/text.h"

namespace testsupport {

struct FoldingBy {
  explicit FoldingBy(int page) { base::FoldByCodePage(page); }
  ~FoldingBy() { base::FoldByCodePage(437); }
  FoldingBy(const FoldingBy&) = delete;
  FoldingBy& operator=(const FoldingBy&) = delete;
};

}  // namespace testsupport
