// The props' collision data as the path map build reads it. Apart from the
// rest of the module, which makes models, so that the path maps link
// without the models.
#include "engine/map/props/prlocal.h"

#include "base/rtl/err.h"

void PropsGetCollision (Props * props, TArray<CollisionPathVertex> * collisionPoints, TArray<CollisionPathPoint> * portalPoints) {
    ASSERT(props);
    ASSERT(collisionPoints);
    ASSERT(portalPoints);
    collisionPoints->ArrayAppend(props->collisionPoints.Ptr(), props->collisionPoints.Count());
    portalPoints->ArrayAppend(props->portalPoints.Ptr(), props->portalPoints.Count());
}

const uint16_t * PropsGetGroupTable (Props * props, unsigned * count) {
    ASSERT(props);
    ASSERT(count);
    *count = props->groupTable.Count();
    return props->groupTable.Ptr();
}
