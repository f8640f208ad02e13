-- A sample kart's script: runs in the environment named after its instance.
store = { laps = 0 }

function initialise(script)
  trace("kart script: %s initialised", script:getInstanceName())
end

function update(dt)
  store.laps = store.laps + dt
end

function destroy(script)
  trace("kart script: %s destroyed after %.1f s", script:getInstanceName(), store.laps)
end
