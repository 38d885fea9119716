// The platform's GDI keeps no account of what it skips.
#include "tests/corpus/record_stats.h"

namespace qel::test {

void ResetRecordStats() {}
void PrintRecordStats(std::FILE*) {}

}  // namespace qel::test
