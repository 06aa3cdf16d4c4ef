// mirelo-null: the program on a machine with nothing attached. It registers the null
// backend and runs the program's entry, whose event loop ends at once: there are no
// events, no screens, no Touch Bar and no other applications.
#include "NullBackend.h"
#include "platform/Process.h"

int main(int argc, char** argv) {
  null_backend::NullBackend backend;
  RegisterPlatformBackend(&backend);
  int status = ProgramMain(argc, argv);
  RegisterPlatformBackend(nullptr);
  return status;
}
