# A form being filled in while the whole program is kept from running now and then: a letter, a selection
# (Shift held, Left twice), an application key, a forward delete, a letter, the Start tap. Every action is
# typed once, in the order pressed, none before a key pressed earlier, and nothing is left held.
at 101 send 1e
at 161 send 9e
at 201 stall all 300
at 211 send 2a
at 231 send 4b
at 261 send cb
at 291 send 4b
at 321 send cb
at 341 send aa
at 361 send 71
at 421 send f1
at 601 send 73
at 631 send f3
at 651 send 0e
at 701 send 8e
at 711 stall all 200
at 721 send 30
at 781 send b0
at 801 send 73
at 821 send f3
at 841 send 1d
at 881 send 9d
run 1400
---
101 post 41 80 1 61
101 post 41 20000 1 61
101 pulse
501 key 10 down
501 key 25 down
501 key 25 up
501 key 10 up
501 pulse
501 key 10 down
501 key 25 down
501 key 25 up
501 key 10 up
501 pulse
501 key 5b down
501 key c1 down
501 key 5b up
501 key c1 up
501 pulse
651 key 10 down
651 key 10 up
651 key 2e down
651 key 10 down
651 key 10 up
651 key 2e up
651 key 10 down
651 key 10 up
911 post 42 80 1 62
911 post 42 20000 1 62
911 pulse
911 mouse 8000 0 0
911 mouse 2 230 10
911 mouse 4 0 0
911 pulse
