#pragma once
// Services the host application offers to its plug-ins, with the C++ side of its shared logger.
// libepubhost.so.0 stands in for the host's own library; epubhost.h is its C interface.
#include <log4cplus/appender.h>
#include <log4cplus/logger.h>

#include "hostapi/epubhost.h"

// The host's shared logger, by value. Until the host chooses otherwise it writes to standard
// error.
EPUB_HOST_API log4cplus::Logger CommonLogger();

// Makes `appender`, with the host's record layout, the only destination of the shared logger.
EPUB_HOST_API void useLogAppender(log4cplus::SharedAppenderPtr appender);
