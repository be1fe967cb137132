// Spaces the event posts as the push service asked: waits until the pause
// of the last reply has passed since the last post. The wait never lasts
// longer than the pause itself, so a last post stored in the future (a
// clock set back) cannot hold the sender up.
#include <unistd.h>

#include <cstdlib>
#include <ctime>
#include <string>

#include "qlib_lock.h"
#include "qorv_push.h"
#include "qorv_push_int.h"

namespace
{

long Number(const char *szKey)
{
    std::string value;
    if (PushIKeyGet(QLIB_INFO_FILE, szKey, 32, &value) <= 0) {
        return 0;
    }
    return strtol(value.c_str(), nullptr, 10);
}

} // namespace

void PushserviceIIntervalWait()
{
    long lInterval = Number(QORV_PUSH_KEY_SENDING_INTERVAL);
    long lLast = Number(QORV_PUSH_KEY_LAST_SENDING_TIME);
    time_t tNow = time(nullptr);
    if (lInterval <= 0) {
        return;
    }
    time_t tFrom = lLast < tNow ? static_cast<time_t>(lLast) : tNow;
    time_t tUntil = tFrom + lInterval;
    while (time(nullptr) < tUntil) {
        sleep(1);
    }
}
