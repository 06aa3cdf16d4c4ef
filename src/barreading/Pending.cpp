// Not built yet: the bar under a cover is not matched with another application's
// accessibility frames, so the cover keeps the rough frames read from its picture.
#include "app/AppDelegate.h"

void AppDelegate::scanForeignButtons() {}
