// Reading a class's default object as the actor it describes. The default object is a value
// block laid out as the class's actors but carrying the class object's table of operations, not
// an actor's, so the sanitizer's check of the dynamic type is off for these reads, and for no
// others.
#pragma once

// The value of Expression, in which Defaults names the default object Object laid out as
// TActor (a live actor, such as a spawn template, reads the same way).
#define VO_READ_CLASS_DEFAULTS(TActor, Object, ...)                                                           \
    [](const TActor& Defaults) __attribute__((no_sanitize("vptr"))) { return __VA_ARGS__; }(                  \
        *reinterpret_cast<const TActor*>(Object))
