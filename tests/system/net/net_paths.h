// Where the network tests of this folder find an interface's settings: the
// prefix of its file, the interface's name follows.
#pragma once

#include <string>

inline const std::string kIfcfg = "/etc/sysconfig/network-scripts/ifcfg-";
