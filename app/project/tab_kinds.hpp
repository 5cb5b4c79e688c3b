#pragma once
// Tab kinds: the values of `targetFileTypeIndex` and of a tab record's "type".
namespace tavrin {

inline constexpr int kTabNone = 0;   // the home screen, no document
inline constexpr int kTabImage = 1;  // an image project
inline constexpr int kTabBuild = 2;  // a build project

}  // namespace tavrin
