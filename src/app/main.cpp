// kz417-download: the start is app/tool_start.cpp's on every system; the
// platform under it is the twin's (platform/*/tool_platform.cpp).
#include <string>
#include <vector>

#include "app/tool_start.h"
#include "platform/tool_platform.h"

int main(int argc, char* argv[]) {
  return kz417::startTool(std::vector<std::string>(argv + 1, argv + argc), kz417::toolPlatform());
}
