// Pieces of the moving-platform scenes the physics component tests share: a platform of a
// kinematic slab and a loose box, as templates, and the slab's model file.
#pragma once

#include "kt_rigid_body_model_builder.h"

#include <cstdint>
#include <string>
#include <vector>

// The "Platform" (a mover over the model guid) and "Box" (a simple physics object) templates,
// to be wrapped in <templates>.
inline std::string ktPlatformAndBoxTemplates(uint64_t platformGuid) {
  return R"(  <template name="Platform">
    <components size="2">
      <component name="root" type="WorldObject"><component name="mover" type="MoverCollision"/></component>
    </components>
    <defaults><values name="mover"><value name="guid" type="assetguid" value=")" +
         std::to_string(platformGuid) + R"("/></values></defaults>
  </template>
  <template name="Box">
    <components size="2">
      <component name="root" type="WorldObject"><component name="phys" type="SimplePhysObj"/></component>
    </components>
    <defaults>
      <values name="phys">
        <value name="shape" type="shortname" value="box"/>
        <value name="colour" type="rgba" value="255,255,255,255"/>
        <value name="has_local_xform" type="bool" value="0"/>
        <value name="local_xform" type="matrix4" value="1,0,0,0,0,1,0,0,0,0,1,0,0,0,0,1"/>
        <value name="mass" type="float" value="10"/>
        <value name="size" type="vector3" value="0.5,0.5,0.5"/>
        <value name="radius" type="float" value="0.5"/>
        <value name="length" type="float" value="1"/>
      </values>
    </defaults>
  </template>
)";
}

// A slab 8 x 0.5 x 8 whose top is at y = 0.
inline std::vector<uint8_t> ktPlatformModelFile() {
  KtModelShapeSource slab;
  slab.type = 0;
  slab.params[0] = 4.0f;
  slab.params[1] = 0.25f;
  slab.params[2] = 4.0f;
  slab.params[3] = 1.0f;
  KtModelBodySource body;
  body.name = "slab";
  body.hasTransform = true;
  body.transform[13] = -0.25f;
  body.shapes.push_back(slab);
  KtModelSource model;
  model.name = "platform";
  model.bodies.push_back(body);
  return KtRigidBodyModelBuilder::write({model});
}
