// What the graphics layer skipped while the corpus played; empty where the platform's GDI plays.
#pragma once

#include <cstdio>

namespace qel::test {

void ResetRecordStats();
void PrintRecordStats(std::FILE* out);

}  // namespace qel::test
