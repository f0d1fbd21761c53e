#pragma once

#include <sys/types.h>

#include <string>

#include "NkExport.h"

/// An exclusive lock on "NAME.lock" beside the file that saving NAME replaces, held while it
/// lives, so that processes saving the same file take turns. The lock file stays (removing it
/// would let two processes lock two different files). Locks of one process nest: a second lock
/// of the same file waits for no one and the file stays locked until the outer one ends. Used
/// from one thread.
class NK_EXPORT FileLock {
  public:
    /// Waits for the lock; throws FileSaveError when the lock file cannot be made or locked.
    explicit FileLock(const std::string& fileName);
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;
    ~FileLock();

  private:
    dev_t m_device = 0;
    ino_t m_inode = 0;
};
