-- The boot script: run once by the boot-script module, in the namespace "__boot_script", after
-- the modules have initialised. The bundle "common" brings the application states' document
-- (its "FLOW" asset) and the shared documents; a coroutine sleeps through the first second
-- and logs as it wakes.
engine:loadBundle("common")

coro.create(function()
  trace("boot: coroutine started")
  coro.yieldAndSleep(0.5)
  trace("boot: half a second on, common %s", engine:isBundleLoaded("common") and "loaded" or "loading")
  coro.yieldAndSleep(0.5)
  trace("boot: one second on")
end)
