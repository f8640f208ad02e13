-- The boot script: run once by the boot-script module, in the namespace "__boot_script", after
-- the modules have initialised. The bundle "common" brings the application states' document
-- (its "FLOW" asset) and the shared documents; a coroutine sleeps through the first second,
-- logs as it wakes and then spawns one more kart into the sample world.
engine:loadBundle("common")
-- The karts' test track: its kart template and the four karts of its start grid.
engine:loadBundle("track_kart_test")

coro.create(function()
  trace("boot: coroutine started")
  coro.yieldAndSleep(0.5)
  trace("boot: half a second on, common %s", engine:isBundleLoaded("common") and "loaded" or "loading")
  coro.yieldAndSleep(0.5)
  trace("boot: one second on")
  local kart = __world:spawnObject("Kart", 4, 0, 0)
  trace("boot: spawned kart %s", __world:getObjectNamespace(kart) ~= nil and "with its script" or "")
end)
