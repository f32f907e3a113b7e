/*
 * Tells the system, through posix_fadvise where it is defined, that an open wxFile will be read
 * sequentially.
 */
#include "platform/FileAccessHints.h"

#include <wx/file.h>

#ifdef __UNIX__
#include <fcntl.h>
#endif

void AdviseSequentialReading(const wxFile& file) {
#ifdef POSIX_FADV_SEQUENTIAL
    if (file.IsOpened()) {
        (void)::posix_fadvise(file.fd(), 0, 0, POSIX_FADV_SEQUENTIAL);
    }
#else
    (void)file;
#endif
}
