// What the library's entry points share: the count of live objects and of
// locks on the class factory, which decides whether the library may unload.
#pragma once

namespace torvane::server {

void objectCreated();
void objectDestroyed();
void lockServer(bool lock);
bool inUse();

}  // namespace torvane::server
