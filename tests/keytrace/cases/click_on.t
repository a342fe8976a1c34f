# With the click on, every typing (first and repeats) is followed by the pulse and the click.
sound on
interval 200
at 21 send 1e
at 701 send 9e
run 800
---
24 post 41 80 1 61
24 post 41 20000 1 61
24 pulse
24 sound 0
274 post 41 80 1 61
274 post 41 20000 1 61
274 pulse
274 sound 0
474 post 41 80 1 61
474 post 41 20000 1 61
474 pulse
474 sound 0
674 post 41 80 1 61
674 post 41 20000 1 61
674 pulse
674 sound 0
