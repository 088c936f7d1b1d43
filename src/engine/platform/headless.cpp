// The headless platform sides are small enough to live in their header; this unit anchors them.
// The real sides come with the desktop shell.
#include "engine/platform/headless.h"
