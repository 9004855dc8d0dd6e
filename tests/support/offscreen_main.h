// The steps the offscreen test main runs once its QApplication exists, before the tests. A
// test source adds its step from a static initializer:
//   const bool added = (OffscreenTestSetUp().push_back([] { ... }), true);
#pragma once
#include <functional>
#include <vector>

std::vector<std::function<void()>>& OffscreenTestSetUp();
