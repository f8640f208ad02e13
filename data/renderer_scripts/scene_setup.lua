-- The renderer's pipeline: run once when the renderer settings arrive, and again (reloading) on
-- every display change, when targets, regions, groups, sets and viewports take their new values
-- in place and the rest is kept.

scope:declare{ name = "player1" }

-- The race cameras (one a player, camera0Ex for the second screen), the reflection's and the UI's.
camera:declare{ name = "camera0", perspective = { fov = 60, near = 0.5, far = 2000 } }
camera:declare{ name = "camera1", perspective = { fov = 60, near = 0.5, far = 2000 } }
camera:declare{ name = "camera2", perspective = { fov = 60, near = 0.5, far = 2000 } }
camera:declare{ name = "camera3", perspective = { fov = 60, near = 0.5, far = 2000 } }
camera:declare{ name = "camera0Ex", perspective = { fov = 60, near = 0.5, far = 2000 } }
camera:declare{ name = "cameraRefl", perspective = { fov = 60, near = 0.5, far = 2000, zFarLimit = 1000 } }
camera:declare{ name = "uiOrthoCamera",
                orthographic = { left = -1, right = 1, top = 1, bottom = -1, near = 0, far = 100 } }

viewport:declare{ name = "full", left = 0, top = 0, right = 1, bottom = 1 }

-- The reflection pass draws off-screen, its two targets packed into one region.
renderTargetLayoutRegion:declare{ name = "offscreen", width = 256, height = 128 }
renderTarget:declare{ name = "reflColour", width = 128, height = 128, format = RenderTarget2D.R8G8B8A8 }
renderTarget:declare{ name = "reflDepth", width = 128, height = 128, format = DepthStencilTarget.D24S8 }
renderTargetLayoutGroup:list{ name = "passes", region = "offscreen", autoMode = true,
                              { target = "reflColour" }, { target = "reflDepth" } }

renderTargetSet:declare{ name = "reflection", colour0 = "reflColour", depth = "reflDepth",
                         clearColour = 0xff604020 }
renderTargetSet:declare{ name = "screen", colour0 = "backbuffer", clearColour = 0xffb07830, clearDepth = 1 }

-- The race draws off-screen at the screen's size; the post-process draws it to the screen. With a
-- shadow mask the scene's depth is a texture, since the mask reads it.
local shadows = systemShadowSetupTable
local mask = shadows ~= nil and shadows.usesShadowMask and shadows.shadowMaskName ~= ""
renderTarget:declare{ name = "sceneColour", width = backbuffer.width, height = backbuffer.height,
                      format = RenderTarget2D.R8G8B8A8 }
renderTarget:declare{ name = "sceneDepth", width = backbuffer.width, height = backbuffer.height,
                      format = mask and RenderTargetDepth.D24 or DepthStencilTarget.D24S8 }
renderTargetSet:declare{ name = "scene", colour0 = "sceneColour", depth = "sceneDepth", clearColour = 0xffb07830,
                         clearDepth = 1 }
if mask then
  renderTargetSet:declare{ name = "sceneDepthOnly", depth = "sceneDepth", clearDepth = 1 }
end

postProcess:declare{ name = "post_process", description = "default" }
-- The screen effects: "main_pp" and its bypass come from post_process.pack (kt_post_process_writer);
-- the passes named here stand in when the pack is missing. The environment switches them.
postProcess:declare{ name = "main_pp", description = "main_pp",
                     passes = { "radial_blur", "radial_blur2", "fe_blur", "fe_blur2" } }

-- The shadow maps the renderer's settings describe: a target and set each, and a scene drawing
-- the casters from its "shadowCamera" camera before the main scene, in the maps' order; the
-- first player's models cast.
local shadowScenes = {}
if shadows ~= nil and shadows.shadowMapTable ~= nil then
  for i, map in pairs(shadows.shadowMapTable) do
    local postfix = map.isDepthFormatRT and shadows.rtDepthTargetPostfix or shadows.rtColorTargetPostfix
    local target = map.name .. postfix
    local symbol = map.symbolName ~= "" and map.symbolName or nil
    renderTarget:declare{ name = target, width = map.width, height = map.height, format = map.rtFormat,
                          shaderSymbol = symbol }
    if map.isPreFiltered then
      renderTarget:declare{ name = map.name .. shadows.preFilterRTPostfix, width = map.width, height = map.height,
                            format = map.preFilRtFormat, shaderSymbol = map.preFilRtSymbolName }
      renderTargetSet:declare{ name = map.name .. shadows.preFilterRTPostfix .. "_rtSet",
                               colour0 = map.name .. shadows.preFilterRTPostfix }
    end
    if map.isDepthFormatRT then
      renderTargetSet:declare{ name = map.name .. "_rtSet", depth = target, clearDepth = 1 }
    else
      renderTargetSet:declare{ name = map.name .. "_rtSet", colour0 = target, clearColour = 0xffffffff }
    end
    local cameraName = "shadowCamera" .. (i - 1)
    camera:declare{ name = cameraName, orthographic = { left = -1, right = 1, top = 1, bottom = -1, near = 0, far = 1 } }
    shadowScenes[#shadowScenes + 1] = { name = map.name, camera = cameraName, poi = "camera0",
      renderTargetSet = map.name .. "_rtSet", viewport = "full", technique = map.shaderTechniqueName,
      scopes = { "player1" },
      sceneNames = { "PLAYER_1" }, scbSize = 65536, enableClearColour1 = false, enableClearColour2 = false, enableClearColour3 = false }
  end
end

-- The pre-filter's intermediates, shared by the maps of one shape.
if shadows ~= nil and shadows.shadowPreFilterInterRtTable ~= nil then
  for _, inter in pairs(shadows.shadowPreFilterInterRtTable) do
    local target = inter.name .. shadows.preFilterRTPostfix
    renderTarget:declare{ name = target, width = inter.width, height = inter.height, format = inter.rtFormat }
    renderTargetSet:declare{ name = target .. "_rtSet", colour0 = target }
  end
end

-- The screen-space mask, white where lit and black in shadow, at half the screen's size.
if mask then
  renderTarget:declare{ name = shadows.shadowMaskName, width = backbuffer.width / 2, height = backbuffer.height / 2,
                        format = RenderTarget2D.R8G8B8A8, shaderSymbol = shadows.shadowMaskSymbolName }
  renderTargetSet:declare{ name = shadows.shadowMaskName .. "_rtSet", colour0 = shadows.shadowMaskName }
end

-- The main scene also answers to "PLAYER_1": the first player's models are drawn in it. The
-- reflection draws the karts only: a small draw-call buffer leaves the main scene room in VYR_SCB.
local scenes = {
  { name = "reflection", condition = "reflections", camera = "cameraRefl", poi = "camera0",
    renderTargetSet = "reflection", viewport = "full", technique = "FEKartDriverRefl", scopes = { "player1" },
    scbSize = 65536,
    enableClearColour1 = false, enableClearColour2 = false, enableClearColour3 = false },
}
for _, shadowScene in ipairs(shadowScenes) do scenes[#scenes + 1] = shadowScene end
-- The renderer's shadow callbacks: the pre-filters blur the linear maps once they are drawn. With
-- a mask, a depth pass of the main scene's receivers ("G_BUFFER", the shadow set-up, through
-- their "depth" technique) lays down the depth the mask is drawn from, before the main scene,
-- whose materials read the mask; the main scene then clears that depth and draws its own. (Not
-- the "shadow" technique: a view that draws that layer walks the shadow casters only.)
local preFiltered = false
if shadows ~= nil and shadows.shadowMapTable ~= nil then
  for _, map in pairs(shadows.shadowMapTable) do preFiltered = preFiltered or map.isPreFiltered end
end
if preFiltered then
  scenes[#scenes + 1] = { name = "shadowPreFilter", callback = "shadowPreFilter", scopes = { "player1" } }
end
if mask then
  scenes[#scenes + 1] = { name = "shadowSetup", camera = "camera0", poi = "camera0", renderTargetSet = "sceneDepthOnly",
    viewport = "full", technique = "depth", scopes = { "player1" }, flags = { "G_BUFFER" }, sceneNames = { "PLAYER_1" },
    scbSize = 65536, enableClearColour = false }
  scenes[#scenes + 1] = { name = "shadowMask", callback = "shadowMask", camera = "camera0", poi = "camera0",
                          scopes = { "player1" } }
end
scenes[#scenes + 1] = { name = "MAIN_SCENE", camera = "camera0", poi = "camera0", renderTargetSet = "scene",
  viewport = "full", technique = "main", scopes = { "player1" }, flags = { "MAIN_SCENE" }, sceneNames = { "PLAYER_1" },
  enableClearColour1 = false, enableClearColour2 = false, enableClearColour3 = false }
scenes[#scenes + 1] = { name = "main_pp", callback = "main_pp", scopes = { "player1" } }
-- The UI's screen layer over the finished picture, through the UI's own camera; nothing cleared,
-- and a small draw-call buffer (a text or mesh draw is one item).
scenes[#scenes + 1] = { name = "ui_osd", camera = "uiOrthoCamera", poi = "uiOrthoCamera", renderTargetSet = "screen",
  viewport = "full", technique = "ui_osd", scopes = { "player1" }, scbSize = 32768, enableClear = false }
scenes.name = "msaa"
scene:list(scenes)
