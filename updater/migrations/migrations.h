// The migration steps of the two tables: each takes no argument and returns
// a negative value on failure; each brings one piece of stored
// configuration from an older release to the current one.
#pragma once
