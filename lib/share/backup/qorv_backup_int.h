// What the backup helpers share: the working root that only root may
// write, and the hold on the share working list.
#pragma once

#include <string>

#include "qorv_share.h"

namespace bkp
{

// Makes sure "/tmp/backup" is a folder of this user that no one else can
// write (made 0755 when missing, whatever another user planted there
// removed first). false (logged) when it cannot be made so.
bool SafeWorkRoot();
// An exclusive hold on the share working list for one operation.
class WorkingListHold
{
  public:
    WorkingListHold();
    WorkingListHold(const WorkingListHold &) = delete;
    WorkingListHold &operator=(const WorkingListHold &) = delete;
    ~WorkingListHold();
    bool OpenFailed() const { return openFailed_; }
    bool Held() const { return fd_ >= 0 && held_; }
    // Releases now; false when the unlock failed.
    bool Release();

  private:
    int fd_ = -1;
    bool held_ = false;
    bool openFailed_ = false;
};
// The store path of an encrypted share, else its path ("" on failure).
std::string DataPath(const QORVSHARE *pShare, bool &ok);

} // namespace bkp
