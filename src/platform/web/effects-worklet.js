// The effects' output: stereo blocks the program mixed (posted from the page) played in order; a
// gap plays silence rather than repeating anything.
"use strict";

class KruglaufEffects extends AudioWorkletProcessor {
  constructor() {
    super();
    this.blocks = [];  // Float32Array, interleaved stereo
    this.offset = 0;
    this.port.onmessage = (e) => {
      if (e.data === "flush") {
        this.blocks = [];
        this.offset = 0;
      } else {
        this.blocks.push(e.data);
      }
    };
  }

  process(inputs, outputs) {
    const left = outputs[0][0], right = outputs[0][1] || outputs[0][0];
    for (let i = 0; i < left.length; ++i) {
      const b = this.blocks[0];
      if (!b) {
        left[i] = right[i] = 0;
        continue;
      }
      left[i] = b[this.offset];
      right[i] = b[this.offset + 1];
      this.offset += 2;
      if (this.offset >= b.length) {
        this.blocks.shift();
        this.offset = 0;
      }
    }
    return true;
  }
}

registerProcessor("kruglauf-effects", KruglaufEffects);
