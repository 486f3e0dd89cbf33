#pragma once

// The compressed container: format, stream routines, writer and reader.
#include "archive/ZarFormat.h"
#include "archive/ZarStreams.h"
#include "archive/ZarFilesList.h"
#include "archive/ZarWriteArchive.h"
#include "archive/ZarReadArchive.h"
