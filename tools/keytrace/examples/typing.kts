# Type "Hi" with a one-shot Shift, hold the i key past the typematic delay, then Enter.
# Run:  keytrace typing.kts
interval 150
delay 250

at 20   send 2a          # Shift down: arms a one-shot Shift
at 60   send aa          # Shift up
at 100  send 23          # h: typed as 'H'
at 180  send a3
at 300  send 17          # i held: typed, then repeated after 250 ms, every 150 ms
at 800  send 97          # released
at 900  send 1c          # Enter
at 960  send 9c
run 1200
