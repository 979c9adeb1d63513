// Which edge or corner of a frameless window a point is on. A window without
// the window manager's frame has no borders to grab, so the host treats a
// thin band along its own edges as the frame: a press there resizes the
// window instead of reaching the page. Corners take a longer stretch of each
// edge than the band is thick, so they are easy to hit.
#pragma once

#include <optional>

namespace brindlow::desktop {

enum class FrameEdge { kNorthWest, kNorth, kNorthEast, kWest, kEast, kSouthWest, kSouth, kSouthEast };

struct FrameBand {
  int thickness = 6;   // pixels from the edge that count as the frame
  int corner = 16;     // pixels along an edge, from a corner, that count as that corner
};

// The edge under (x, y) in a window of width × height (window coordinates),
// or nullopt inside the band, outside the window, or when the window is too
// small to have a frame band.
constexpr std::optional<FrameEdge> frame_edge_at(double x, double y, int width, int height,
                                                 FrameBand band = {}) {
  if (width < 3 * band.thickness || height < 3 * band.thickness) return std::nullopt;
  if (x < 0 || y < 0 || x >= width || y >= height) return std::nullopt;
  const bool west = x < band.thickness, east = x >= width - band.thickness;
  const bool north = y < band.thickness, south = y >= height - band.thickness;
  if (!west && !east && !north && !south) return std::nullopt;
  const bool near_west = x < band.corner, near_east = x >= width - band.corner;
  const bool near_north = y < band.corner, near_south = y >= height - band.corner;
  if ((north || west) && near_north && near_west) return FrameEdge::kNorthWest;
  if ((north || east) && near_north && near_east) return FrameEdge::kNorthEast;
  if ((south || west) && near_south && near_west) return FrameEdge::kSouthWest;
  if ((south || east) && near_south && near_east) return FrameEdge::kSouthEast;
  if (north) return FrameEdge::kNorth;
  if (south) return FrameEdge::kSouth;
  if (west) return FrameEdge::kWest;
  return FrameEdge::kEast;
}

}  // namespace brindlow::desktop
