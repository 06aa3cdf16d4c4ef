// Reading the bar is not built yet: no frames are collected, no cover is made, the
// refresh tick does nothing and the surface is never verified.
#include "app/AppDelegate.h"

void AppDelegate::scanLiveButtons() {}
void AppDelegate::prepareCover() {}
void AppDelegate::refresh() {}
void AppDelegate::checkBarAwake() {}
void AppDelegate::verifySurface() {}
