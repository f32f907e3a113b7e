/*
 * Opens a file for reading. On Unix it accepts only a regular file or a folder and hands the
 * descriptor to the wxFile. On other platforms it leaves the whole decision to wxFile::Open.
 */
#include "DiskFile.h"

#include <wx/file.h>
#include <wx/intl.h>
#include <wx/log.h>
#include <wx/string.h>

#ifdef __UNIX__
#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

bool OpenDiskFileForReading(wxFile& file, const wxString& path) {
#ifdef __UNIX__
    // Without O_NONBLOCK the open of a named pipe waits for a writer.
    const int fd = ::open(path.fn_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        wxLogSysError(errno, _("can't open file '%s'"), path);
        return false;
    }
    struct stat status;
    // A character device such as /dev/zero, a named pipe or a socket fails this test. A failed
    // fstat is refused the same way.
    if (::fstat(fd, &status) != 0 || !(S_ISREG(status.st_mode) || S_ISDIR(status.st_mode))) {
        ::close(fd);
        wxLogError(_("can't open file '%s' (not a file on a disk)"), path);
        return false;
    }
    // Blocking mode comes back so that later reads wait for data. If F_GETFL fails, the descriptor
    // stays non-blocking.
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags != -1) {
        ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    }
    // From here the wxFile owns the descriptor and closes it.
    file.Attach(fd);
    return true;
#else
    return file.Open(path, wxFile::read);
#endif
}
