// Faults of one open database for the tests of the account databases: the
// handle's Berkeley DB is replaced by one that forwards every call to it
// but fails the chosen operation (get, put or del) with an errno, every
// time or from the nth call on, optionally only for one key.
#pragma once

#include <cerrno>
#include <cstring>
#include <db_185.h>
#include <string>

#include "qlib_bdb.h"

namespace bdbtest
{

class Fault
{
  public:
    enum Op { Get, Put, Del };
    // Arms the fault on the handle until the Fault ends (or Disarm()).
    Fault(PQLIBBDB pDb, Op op, int err, unsigned fromNth = 1, std::string key = "")
        : pDb_(pDb), real_(pDb->pDb), op_(op), err_(err), fromNth_(fromNth), key_(std::move(key))
    {
        memset(&db_, 0, sizeof(db_));
        db_.type = real_->type;
        db_.close = &Close;
        db_.del = &DelCall;
        db_.get = &GetCall;
        db_.put = &PutCall;
        db_.seq = &SeqCall;
        db_.sync = &SyncCall;
        db_.fd = &FdCall;
        db_.internal = this;
        pDb->pDb = &db_;
    }
    ~Fault() { Disarm(); }
    Fault(const Fault &) = delete;
    Fault &operator=(const Fault &) = delete;
    void Disarm()
    {
        if (pDb_ && pDb_->pDb == &db_) {
            pDb_->pDb = real_;
        }
        pDb_ = nullptr;
    }
    unsigned Hits() const { return hits_; }

  private:
    static Fault *Self(const DB *db) { return static_cast<Fault *>(db->internal); }
    bool Trips(Op op, const DBT *key)
    {
        if (op != op_ || (!key_.empty() && (key->size != key_.size() || memcmp(key->data, key_.data(), key->size)))) {
            return false;
        }
        if (++calls_ < fromNth_) {
            return false;
        }
        ++hits_;
        errno = err_;
        return true;
    }
    static int Close(DB *db)
    {
        Self(db)->pDb_ = nullptr; // the wrapper frees its handle with the close
        return Self(db)->real_->close(Self(db)->real_);
    }
    static int DelCall(const DB *db, const DBT *key, u_int flags)
    {
        return Self(db)->Trips(Del, key) ? -1 : Self(db)->real_->del(Self(db)->real_, key, flags);
    }
    static int GetCall(const DB *db, const DBT *key, DBT *data, u_int flags)
    {
        return Self(db)->Trips(Get, key) ? -1 : Self(db)->real_->get(Self(db)->real_, key, data, flags);
    }
    static int PutCall(const DB *db, DBT *key, const DBT *data, u_int flags)
    {
        return Self(db)->Trips(Put, key) ? -1 : Self(db)->real_->put(Self(db)->real_, key, data, flags);
    }
    static int SeqCall(const DB *db, DBT *key, DBT *data, u_int flags)
    {
        return Self(db)->real_->seq(Self(db)->real_, key, data, flags);
    }
    static int SyncCall(const DB *db, u_int flags) { return Self(db)->real_->sync(Self(db)->real_, flags); }
    static int FdCall(const DB *db) { return Self(db)->real_->fd(Self(db)->real_); }

    PQLIBBDB pDb_;
    DB *real_;
    DB db_;
    Op op_;
    int err_;
    unsigned fromNth_;
    std::string key_;
    unsigned calls_ = 0;
    unsigned hits_ = 0;
};

} // namespace bdbtest
