// glfx 1
// Lit and textured: the stand-in for an effect file that is missing. Vertex
// processing is the device's own, so ring geometry (which gets only the view
// matrices) and objects drawn with their world matrix both land right.
shared float4 g_vLight, g_vLightColor, g_vAmbient, g_vCameraPos;
shared float4x4 g_mViewInv;
float4x4 g_mWorld, g_mWorldView, g_mWorldViewProjection, g_mView, g_mViewProjection;
texture tex0;

technique Lit
{
    pass P0
    {
        Lighting = true;
        Texture[0] = <tex0>;
        ColorOp[0] = Modulate; ColorArg1[0] = Texture; ColorArg2[0] = Diffuse;
        AlphaOp[0] = Modulate; AlphaArg1[0] = Texture; AlphaArg2[0] = Diffuse;
    }
}
