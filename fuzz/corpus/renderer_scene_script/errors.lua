renderTarget:declare{ name = "t", width = 64, height = 64, format = RenderTarget2D.R10G10B10A2, mipCount = 2 }
renderTargetLayoutRegion:declare{ name = "r", width = 128, height = 128, pitch = 512 }
renderTargetLayoutGroup:list{ name = "g", region = "r", autoMode = true, { target = "t" } }
postProcess:declare{ name = "p", description = "d", mapping = { a = "b", [1] = "x", c = 3 } }
scene:list{ name = "msaa", { { name = "a", techniques = { "main", "x", "y", "z", "w" } }, { name = "b" } }, {} }
renderTarget.width = 1
