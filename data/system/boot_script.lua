-- The boot script: run once by the boot-script module, in the namespace "__boot_script", after
-- the modules have initialised. It hands the flow machine the application states' document and
-- starts a coroutine that sleeps through the first second and logs as it wakes.
local code = __StateMachine:initialiseSystem("system/flow.xml")
if code ~= 0 then
  trace("boot: the flow document was not loaded (%d)", code)
end

coro.create(function()
  trace("boot: coroutine started")
  coro.yieldAndSleep(0.5)
  trace("boot: half a second on")
  coro.yieldAndSleep(0.5)
  trace("boot: one second on")
end)
