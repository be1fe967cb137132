// What the snapshot-origin operations share: running dmsetup.
#pragma once

#include <string>
#include <vector>

namespace snaporigin
{

// Runs dmsetup with the arguments (and the table on its standard input
// when one is given), its output thrown away. true when it exited with 0;
// szCmd receives the call as text for the logs.
bool Dmsetup(const std::vector<std::string> &args, const std::string &table, std::string &szCmd);

// "0 <sectors> snapshot-origin <device>\n".
std::string Table(long long llSectors, const char *szUnder);

} // namespace snaporigin
