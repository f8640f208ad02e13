-- The sample car's script: full throttle for eight seconds, then the brake down to a crawl (below
-- it the brake pedal would reverse), at which the idling engine still moves it: it crawls round a
-- circle on full lock, so it never reaches the ground's edge however long the world runs. It reports
-- its speed, engine speed and gear once a second for its first ten seconds, then every ten.
store = { time = 0, next = 1 }

function initialise(script)
  trace("car script: %s initialised", script:getInstanceName())
end

function update(dt)
  local car = component.CarPhysics
  if car == nil then return end
  store.time = store.time + dt
  local stopping = store.time >= 8
  car:setThrottle(stopping and 0 or 1)
  car:setBrake((stopping and car:getSpeed() > 3) and 1 or 0)
  car:setSteering(stopping and 1 or 0)
  if store.time >= store.next then
    store.next = store.next + (store.next < 10 and 1 or 10)
    trace("car: %.0f s, speed %.1f m/s, %.0f rpm, gear %d", store.time, car:getSpeed(), car:getRPM(), car:getGear())
  end
end
