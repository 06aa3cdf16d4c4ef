// Not built yet: no cover is made, the surface is never verified and the bar's sleep
// is never noticed.
#include "app/AppDelegate.h"

void AppDelegate::prepareCover() {}
void AppDelegate::checkBarAwake() {}
void AppDelegate::verifySurface() {}
