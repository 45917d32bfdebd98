/*
 * Checks the order in which collected draw commands come out and the geometry of the shapes a list
 * can build. Commands are numbered as they are added, and Sort() arranges them into three bands:
 * screen commands behind the world, the world, then the remaining screen commands. The tests read
 * the sequence numbers back after sorting, so each expected list shows where every submission
 * ended up.
 */
#include "platform/render/DrawList.h"

#include <gtest/gtest.h>

#include <vector>

using engine::Color;
using engine::DrawCommand;
using engine::DrawList;
using engine::Vector2;

namespace {

DrawCommand Cmd(bool screen, int layer, int order) {
  DrawCommand c;
  c.screenSpace = screen;
  c.sortingLayer = layer;
  c.sortingOrder = order;
  return c;
}

}  // namespace

TEST(DrawList, SortsWorldByLayerThenOrderThenSubmissionAndPutsScreenLast) {
  DrawList list;
  list.Add(Cmd(true, 0, 1));    // 0: screen, drawn after all world commands
  list.Add(Cmd(false, 1, 0));   // 1
  list.Add(Cmd(false, 0, 5));   // 2
  list.Add(Cmd(false, 0, 5));   // 3: ties keep submission order
  // Layer 9 would put this after command 0 if layers counted here; order 0 against 1 puts it
  // before.
  list.Add(Cmd(true, 9, 0));    // 4: the layer means nothing on screen, only the order
  list.Add(Cmd(false, 0, -2));  // 5
  list.Sort();
  std::vector<unsigned> got;
  for (const auto& c : list.commands()) got.push_back(c.sequence);
  EXPECT_EQ(got, (std::vector<unsigned>{5, 2, 3, 1, 4, 0}));
}

TEST(DrawList, ScreenCommandsBehindTheWorldComeFirstInTheirOwnOrder) {
  DrawList list;
  list.Add(Cmd(false, -5, -5));  // 0: world, however low, stays above a background
  DrawCommand late = Cmd(true, 0, 2);
  // The flag outranks the sorting order: command 2 has order -9 and still comes out last, while
  // this one with order 2 precedes the world.
  late.behindWorld = true;
  list.Add(late);                // 1
  list.Add(Cmd(true, 0, -9));    // 2: ordinary UI stays on top
  DrawCommand early = Cmd(true, 0, 1);
  early.behindWorld = true;
  list.Add(early);               // 3
  list.Sort();
  std::vector<unsigned> got;
  for (const auto& c : list.commands()) got.push_back(c.sequence);
  EXPECT_EQ(got, (std::vector<unsigned>{3, 1, 0, 2}));
}

TEST(DrawList, QuadMapsTheTopEdgeToThePicturesFirstRow) {
  DrawList list;
  // Corners run counter-clockwise from the bottom left with y up, so index 3 is the top left.
  // Texture v grows downwards, which is why that corner gets v = 0 and the bottom ones v = 1.
  const Vector2 corners[4] = {{0, 0}, {2, 0}, {2, 1}, {0, 1}};
  const DrawCommand& c = list.AddQuad(corners, Color{1, 0, 0, 1}, nullptr, false, 3, 4);
  ASSERT_EQ(c.vertices.size(), 4u);
  EXPECT_EQ(c.indices, (std::vector<int>{0, 1, 2, 0, 2, 3}));
  EXPECT_EQ(c.vertices[3].uv, (Vector2{0, 0}));  // top-left
  EXPECT_EQ(c.vertices[1].uv, (Vector2{1, 1}));  // bottom-right
  EXPECT_EQ(c.sortingLayer, 3);
  EXPECT_EQ(c.sortingOrder, 4);
}

TEST(DrawList, PolygonIsAFanAndTooFewPointsDrawNothing) {
  DrawList list;
  EXPECT_TRUE(list.AddPolygon({{0, 0}, {1, 0}}, Color::White()).indices.empty());
  // Every triangle starts at point 0, so n points give n - 2 triangles: five points make three,
  // nine indices.
  const auto& pentagon = list.AddPolygon({{0, 0}, {1, 0}, {1.5f, 1}, {0.5f, 2}, {-0.5f, 1}}, Color::White());
  EXPECT_EQ(pentagon.indices, (std::vector<int>{0, 1, 2, 0, 2, 3, 0, 3, 4}));
}
