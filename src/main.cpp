#include <cstdio>

int main() {
  std::fputs("kz417-download: not built yet\n", stderr);
  return 1;
}
