// Kelvarin: a desktop client for YouTube.
#include <fmt/core.h>

int main() {
  fmt::print("Kelvarin {}\n", "0.1.0");
  return 0;
}
