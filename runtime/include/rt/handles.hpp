#pragma once
// Typed resource handles. Each kind of resource has its own type, so a surface
// can never be passed where a buffer is meant; the value -1 means none.
#include <compare>
#include <cstdint>
#include <functional>

namespace rt {

template <class Tag>
struct Handle {
  int32_t id = -1;

  constexpr Handle() = default;
  constexpr explicit Handle(int32_t value) : id(value) {}

  static constexpr Handle none() { return Handle(); }
  constexpr bool is_none() const { return id < 0; }
  constexpr auto operator<=>(const Handle&) const = default;
};

using Buffer = Handle<struct BufferTag>;
using Surface = Handle<struct SurfaceTag>;
using Sprite = Handle<struct SpriteTag>;
using Font = Handle<struct FontTag>;
using DsList = Handle<struct DsListTag>;
using DsMap = Handle<struct DsMapTag>;
using DsGrid = Handle<struct DsGridTag>;
using DsPriority = Handle<struct DsPriorityTag>;
using Camera = Handle<struct CameraTag>;
using Shader = Handle<struct ShaderTag>;
using TextFile = Handle<struct TextFileTag>;
using BinFile = Handle<struct BinFileTag>;

}  // namespace rt

template <class Tag>
struct std::hash<rt::Handle<Tag>> {
  std::size_t operator()(const rt::Handle<Tag>& h) const noexcept { return std::hash<int32_t>()(h.id); }
};
