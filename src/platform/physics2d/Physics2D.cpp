/*
 * Answers point queries by passing them to the PhysicsWorld2D of the running engine, and supplies
 * the drawing order by which that world sorts its hits. OverlapPoint takes the front of that
 * sorted list, so both queries agree on what is topmost. With no engine or no world, a query finds
 * nothing.
 */
#include "platform/physics2d/Physics2D.h"

#include "platform/physics2d/Collider2D.h"
#include "platform/physics2d/PhysicsWorld2D.h"
#include "platform/render/Renderer.h"
#include "platform/scene/GameObject.h"

namespace engine {

Collider2D* Physics2D::OverlapPoint(Vector2 point) {
  const auto hits = OverlapPointAll(point);
  return hits.empty() ? nullptr : hits.front();
}

std::vector<Collider2D*> Physics2D::OverlapPointAll(Vector2 point) {
  Engine* engine = Engine::TryGet();
  if (!engine) return {};
  const PhysicsWorld2D* world = engine->FindService<PhysicsWorld2D>();
  return world ? world->OverlapPointAll(point) : std::vector<Collider2D*>{};
}

bool Physics2D::IsAbove(const Collider2D& a, const Collider2D& b) {
  const Renderer* ra = a.gameObject() ? a.gameObject()->GetComponent<Renderer>() : nullptr;
  const Renderer* rb = b.gameObject() ? b.gameObject()->GetComponent<Renderer>() : nullptr;
  const int layerA = ra ? ra->sortingLayer : 0, layerB = rb ? rb->sortingLayer : 0;
  if (layerA != layerB) return layerA > layerB;
  const int orderA = ra ? ra->sortingOrder : 0, orderB = rb ? rb->sortingOrder : 0;
  if (orderA != orderB) return orderA > orderB;
  const float za = a.transform()->position().z, zb = b.transform()->position().z;
  if (za != zb) return za < zb;
  // Strictly greater, so a collider is never above itself; the std::stable_sort in PhysicsWorld2D
  // needs such an order.
  return a.creationSerial() > b.creationSerial();
}

}  // namespace engine
