// The edge band of a frameless window: which edge or corner a press resizes.
#include <gtest/gtest.h>

#include "desktop/frame_edges.h"

namespace brindlow::desktop {
namespace {

TEST(FrameEdges, APointOnTheBandNamesItsEdgeOrCorner) {
  using E = FrameEdge;
  struct Case {
    double x, y;
    std::optional<FrameEdge> edge;
  };
  // A 400 × 300 window, a 6-pixel band, corners 16 pixels along each edge.
  const Case cases[] = {
      {200, 150, std::nullopt},  // the middle
      {6, 6, std::nullopt},      // just inside the band
      {393, 293, std::nullopt},
      {0, 0, E::kNorthWest},     {5, 15, E::kNorthWest}, {15, 5, E::kNorthWest},
      {16, 0, E::kNorth},        {200, 5, E::kNorth},    {383, 0, E::kNorth},
      {384, 0, E::kNorthEast},   {399, 15, E::kNorthEast},
      {0, 16, E::kWest},         {5, 150, E::kWest},
      {394, 150, E::kEast},      {399, 283, E::kEast},
      {0, 299, E::kSouthWest},   {15, 294, E::kSouthWest},
      {200, 294, E::kSouth},     {399, 299, E::kSouthEast}, {384, 294, E::kSouthEast},
      {-1, 150, std::nullopt},   {400, 150, std::nullopt},  {200, 300, std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(frame_edge_at(c.x, c.y, 400, 300), c.edge) << c.x << "," << c.y;
  }
}

TEST(FrameEdges, AWindowTooSmallForABandHasNone) {
  EXPECT_EQ(frame_edge_at(0, 0, 17, 300), std::nullopt);
  EXPECT_EQ(frame_edge_at(0, 0, 300, 17), std::nullopt);
  EXPECT_EQ(frame_edge_at(0, 0, 18, 18), FrameEdge::kNorthWest);
}

}  // namespace
}  // namespace brindlow::desktop
