// A finger operation: a time during which the user operates the bars by finger.
#include "app/AppDelegate.h"

void AppDelegate::endFingerOperation() {
  fingerOperateUntil = 0;
}
