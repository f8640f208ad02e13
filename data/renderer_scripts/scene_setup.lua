-- Scene set-up of the renderer's Lua state: run once when a scene's settings arrive (mode 0)
-- and again on every screen change (mode 1).
sceneSetupRuns = (sceneSetupRuns or 0) + 1
lastMode = mode
